// The instrument numbers of the music's samples (1-based, as the patterns
// use them), in the order make_instruments returns them.
#pragma once

enum Instrument : int {
    inst_kick = 1,
    inst_snare,
    inst_closed_hat,
    inst_open_hat,
    inst_crash,
    inst_impact,
    inst_bass,
    inst_pad,
    inst_choir,
    inst_lead,
    inst_pluck,
    inst_bell,
};
