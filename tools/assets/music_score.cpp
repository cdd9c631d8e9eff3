// The composition: a song in A minor, built bar by bar from the show's
// sections (one per scene), and the synchronisation commands placed on a
// channel of their own at the rows of the cue sheet.
#include <algorithm>
#include <array>

#include "assets/music.h"
#include "assets/music_instruments.h"
#include "assets/noise.h"

namespace {

enum Channel : int {
    ch_kick, ch_snare, ch_hats, ch_bass, ch_pad1, ch_pad2, ch_pad3, ch_arp, ch_lead, ch_echo, ch_fx, ch_choir,
    ch_cue, channel_count
};

constexpr int rows_per_bar = 16;
constexpr int bar_count = music_bar_count;
constexpr int total_rows = bar_count * rows_per_bar;

struct Chord {
    int root;    // MIDI note
    bool minor;
};

// A minor's chords as the sections use them, one chord per bar.
constexpr Chord Am{57, true}, F{53, false}, C{48, false}, G{55, false}, Em{52, true}, Dm{50, true}, E{52, false};
const std::array<Chord, 4> prog_main = {Am, F, C, G};
const std::array<Chord, 4> prog_drive = {Am, G, F, E};
const std::array<Chord, 4> prog_break = {F, Em, Dm, Em};
const std::array<Chord, 4> prog_rain = {F, C, Dm, Am};

enum class Section { intro, groove, build_up, drive, breakdown, rise, climax, rain, finale, outro };

struct SectionSpan {
    int first_bar;
    Section section;
};

// The show's scenes in bars (see assets/cues.txt for the cues in them).
const SectionSpan sections[] = {
    {0, Section::intro},       // title
    {8, Section::groove},      // gallery
    {28, Section::build_up},   // tunnel, first phase
    {32, Section::drive},      // tunnel
    {52, Section::breakdown},  // rotating texture
    {64, Section::rise},       // glyph tunnel
    {72, Section::climax},     // object
    {81, Section::rain},       // window
    {92, Section::finale},     // closing
    {128, Section::outro},     // the end text's last lines; silent by 4:27
};

struct Note {
    int row;     // from the start of the phrase
    int midi;
    int length;  // rows
};

// Theme A over Am F C G, and theme B over Am G F E: four bars each.
const Note theme_a[] = {{0, 76, 6},  {6, 74, 2},  {8, 72, 4},  {12, 76, 4}, {16, 81, 6}, {22, 79, 2},
                        {24, 77, 4}, {28, 72, 4}, {32, 79, 6}, {38, 76, 2}, {40, 72, 4}, {44, 74, 4},
                        {48, 71, 8}, {56, 74, 4}, {60, 79, 4}};
const Note theme_b[] = {{0, 81, 4},  {4, 84, 4},  {8, 83, 2},  {10, 81, 2}, {12, 76, 4}, {16, 74, 4},
                        {20, 79, 4}, {24, 83, 4}, {28, 86, 4}, {32, 84, 6}, {38, 81, 2}, {40, 77, 4},
                        {44, 81, 4}, {48, 80, 8}, {56, 83, 4}, {60, 88, 4}};

class Score {
public:
    Score() : grid_(total_rows) {}

    void note(int row, int channel, int midi, int instrument, int volume)
    {
        if (row < 0 || row >= total_rows)
            return;
        S3mCell& c = grid_[row][channel];
        int octave = midi / 12 - 1;
        c.note = static_cast<uint8_t>(std::clamp(octave, 0, 7) << 4 | midi % 12);
        c.instrument = static_cast<uint8_t>(instrument);
        c.volume = static_cast<uint8_t>(std::clamp(volume, 0, 64));
    }
    void volume(int row, int channel, int volume)
    {
        if (row >= 0 && row < total_rows)
            grid_[row][channel].volume = static_cast<uint8_t>(std::clamp(volume, 0, 64));
    }
    void effect(int row, int channel, char letter, int info)
    {
        if (row < 0 || row >= total_rows)
            return;
        grid_[row][channel].effect = s3m_effect(letter);
        grid_[row][channel].info = static_cast<uint8_t>(info);
    }
    bool has_note(int row, int channel) const
    {
        return row >= 0 && row < total_rows && grid_[row][channel].note != s3m_no_note;
    }
    // Ends the sound on a channel at a row, unless a note starts there.
    void release(int row, int channel)
    {
        if (row >= total_rows || has_note(row, channel))
            return;
        effect(row - 1, channel, 'D', 0x08);  // slide down through the last row
        effect(row, channel, 'S', 0xC0);      // then cut
        // The player ignores a cut at tick 0 in this format, and the slide
        // takes off only 40 of a louder note's volume: silence it outright.
        volume(row, channel, 0);
    }
    const std::vector<std::array<S3mCell, channel_count>>& grid() const { return grid_; }

private:
    std::vector<std::array<S3mCell, channel_count>> grid_;
};

std::array<int, 3> chord_tones(Chord c)
{
    return {c.root, c.root + (c.minor ? 3 : 4), c.root + 7};
}

// The chord tone's pitch class placed between low and low + 11.
int place(int midi, int low)
{
    int pc = ((midi % 12) + 12) % 12;
    int v = low - low % 12 + pc;
    return v < low ? v + 12 : v;
}

Section section_of(int bar, int* first_bar)
{
    Section s = Section::intro;
    for (const SectionSpan& span : sections) {
        if (bar >= span.first_bar) {
            s = span.section;
            *first_bar = span.first_bar;
        }
    }
    return s;
}

const std::array<Chord, 4>& progression_of(Section s, int local)
{
    switch (s) {
    case Section::drive:
    case Section::build_up:
        return prog_drive;
    case Section::breakdown:
        return prog_break;
    case Section::rain:
        return prog_rain;
    case Section::finale:
        return local >= 16 && local < 24 ? prog_drive : local >= 24 && local < 28 ? prog_break : prog_main;
    default:
        return prog_main;
    }
}

void pads(Score& s, int row, Chord chord, int volume)
{
    std::array<int, 3> t = chord_tones(chord);
    const int channels[3] = {ch_pad1, ch_pad2, ch_pad3};
    for (int i = 0; i < 3; ++i)
        s.note(row, channels[i], place(t[i], 53), inst_pad, volume);
}

// Moves the pads' volume from `from` to `to` across a bar (a swell when
// rising, a fall when not), a step on every beat.
void pad_swell(Score& s, int row, int from, int to)
{
    for (int k = 0; k < 16; k += 4)
        for (int ch : {ch_pad1, ch_pad2, ch_pad3})
            s.volume(row + k, ch, from + (to - from) * k / 12);
}

// A four-bar phrase's arc: it starts back, grows through its third bar and
// peaks on its last, ready for the next phrase's downbeat.
int phrase_arc(int local)
{
    static const int arc[4] = {-6, -2, 2, 6};
    return arc[local % 4];
}

void bass_line(Score& s, int row, Chord chord, int style, int volume)
{
    int root = place(chord.root, 33);
    int fifth = root + 7;
    switch (style) {
    case 0:  // one long note
        s.note(row, ch_bass, root, inst_bass, volume);
        break;
    case 1:  // eighths with the octave on the off-beats
        for (int k = 0; k < 8; ++k)
            s.note(row + 2 * k, ch_bass, k % 2 ? root + 12 : root, inst_bass, k % 2 ? volume - 10 : volume);
        break;
    case 2: {  // a syncopated groove
        const int rows[6] = {0, 3, 6, 8, 10, 14};
        const int notes[6] = {root, root, root + 12, root, fifth, root + 12};
        for (int k = 0; k < 6; ++k)
            s.note(row + rows[k], ch_bass, notes[k], inst_bass, k == 0 ? volume : volume - 6);
        break;
    }
    default:  // sixteenths, driving
        for (int k = 0; k < 16; ++k)
            s.note(row + k, ch_bass, (k % 4 == 2) ? root + 12 : root, inst_bass, k % 4 == 0 ? volume : volume - 12);
        break;
    }
}

void drums(Score& s, int row, bool kick, bool snare, int hats, int volume)
{
    for (int k = 0; k < 16; ++k) {
        if (kick && k % 4 == 0)
            s.note(row + k, ch_kick, 60, inst_kick, volume);
        if (snare && (k == 4 || k == 12))
            s.note(row + k, ch_snare, 60, inst_snare, volume - 8);
        if (hats == 1 && k % 4 == 2)
            s.note(row + k, ch_hats, 60, inst_open_hat, volume - 30);
        if (hats == 2)
            s.note(row + k, ch_hats, 60, k % 4 == 2 ? inst_open_hat : inst_closed_hat,
                   k % 4 == 2 ? volume - 28 : (k % 2 ? volume - 38 : volume - 30));
    }
}

// A snare roll over the second half of a bar, growing louder.
void fill(Score& s, int row, bool sixteenths)
{
    for (int k = 8; k < 16; k += sixteenths ? 1 : 2)
        s.note(row + k, ch_snare, 60, inst_snare, 30 + k * 2);
}

void arpeggio(Score& s, int row, Chord chord, int instrument, int step, int base, int volume)
{
    std::array<int, 3> t = chord_tones(chord);
    for (int k = 0, i = 0; k < 16; k += step, ++i) {
        int tone = place(t[i % 3], base) + 12 * ((i / 3) % 2);
        s.note(row + k, ch_arp, tone, instrument, (k % 4 == 0) ? volume : volume - 8);
    }
}

// The next note up the A minor scale (C D E F G A B).
int scale_step_up(int midi)
{
    static const bool in_scale[12] = {true, false, true, false, true, true, false, true, false, true, false, true};
    int next = midi + 1;
    while (!in_scale[((next % 12) + 12) % 12])
        ++next;
    return next;
}

enum class Variation {
    plain,     // as written
    ornament,  // long notes split: the note, then the scale note above it
    leaps,     // every other note of the second half an octave up
    cadence,   // the last phrase falls home to A
    sparse,    // only the notes on the beats, held: a half-time statement
};

// A theme's notes in one of its variations, so that no two sections play
// the same line.
std::vector<Note> vary(const Note* notes, size_t count, Variation v)
{
    std::vector<Note> out;
    for (size_t i = 0; i < count; ++i) {
        Note n = notes[i];
        switch (v) {
        case Variation::plain:
            out.push_back(n);
            break;
        case Variation::ornament:
            if (n.length >= 4) {
                out.push_back({n.row, n.midi, n.length / 2});
                out.push_back({n.row + n.length / 2, scale_step_up(n.midi), n.length - n.length / 2});
            } else {
                out.push_back(n);
            }
            break;
        case Variation::leaps:
            if (n.row >= 32 && i % 2 == 1)
                n.midi += 12;
            out.push_back(n);
            break;
        case Variation::cadence:
            if (n.row < 48)  // the last phrase is replaced below
                out.push_back(n);
            break;
        case Variation::sparse:
            if (n.row % 8 == 0) {
                n.length = 8;
                out.push_back(n);
            }
            break;
        }
    }
    if (v == Variation::cadence)
        for (Note n : {Note{48, 76, 4}, Note{52, 72, 4}, Note{56, 71, 2}, Note{58, 69, 6}})
            out.push_back(n);
    return out;
}

void melody(Score& s, int row, const Note* notes, size_t count, int transpose, int volume)
{
    for (size_t i = 0; i < count; ++i) {
        int at = row + notes[i].row;
        s.note(at, ch_lead, notes[i].midi + transpose, inst_lead, volume);
        s.note(at + 3, ch_echo, notes[i].midi + transpose, inst_lead, volume * 2 / 5);
    }
    for (size_t i = 0; i < count; ++i) {
        int end = row + notes[i].row + notes[i].length;
        s.release(end, ch_lead);
        s.release(end + 3, ch_echo);
    }
}

void melody(Score& s, int row, const Note* notes, size_t count, Variation v, int transpose, int volume)
{
    std::vector<Note> line = vary(notes, count, v);
    melody(s, row, line.data(), line.size(), transpose, volume);
}

void crash(Score& s, int row, bool with_impact)
{
    s.note(row, ch_fx, 60, with_impact ? inst_impact : inst_crash, 60);
    if (with_impact)
        s.note(row, ch_hats, 60, inst_crash, 50);
}

// One bar of the song.
void compose_bar(Score& s, int bar)
{
    int first = 0;
    Section section = section_of(bar, &first);
    int local = bar - first;
    int row = bar * rows_per_bar;
    Chord chord = progression_of(section, local)[static_cast<size_t>(local % 4)];
    Rng rng(static_cast<uint32_t>(bar) * 2654435761u + 17u);

    switch (section) {
    case Section::intro:
        // Pads swell out of silence; bells from the logo's fade; the full
        // title picture (bar 6) lands on an impact; a roll leads on.
        pads(s, row, chord, 14 + local * 5);
        for (int k = 4; k < 16; k += 4)
            for (int ch : {ch_pad1, ch_pad2, ch_pad3})
                s.volume(row + k, ch, 14 + local * 5 + k / 4);
        if (local >= 2)
            arpeggio(s, row, chord, inst_bell, 4, 72, 26 + local * 2);
        if (local >= 4)
            bass_line(s, row, chord, 0, 44);
        if (local == 4)
            s.note(row, ch_kick, 60, inst_kick, 50);
        if (local >= 6)
            s.note(row, ch_choir, place(chord.root, 60), inst_choir, 34);
        if (local == 6)
            crash(s, row, true);
        if (local == 7)
            fill(s, row, true);
        break;
    case Section::groove: {
        // The gallery: bass and pads alone, then the kick, the snare and the
        // plucks enter in turn; each four-bar phrase swells to its end, the
        // pads fall back under the theme, and the plucks sit out its
        // second statement.
        bool theme = local >= 8 && local < 20;
        int pad = (theme ? 18 : 26) + phrase_arc(local);
        pads(s, row, chord, pad);
        pad_swell(s, row, pad, pad + 6);
        bass_line(s, row, chord, 2, 44 + phrase_arc(local) + (local >= 2 ? 6 : 0));
        if (local >= 1)
            drums(s, row, local >= 2, local >= 4, local >= 4 ? 2 : 1,
                  54 + phrase_arc(local) + (local % 4 == 0 ? 4 : 0));
        if (local >= 4 && !(local >= 12 && local < 16))
            arpeggio(s, row, chord, inst_pluck, 2, 60, 30 + phrase_arc(local) + (local >= 16 ? 6 : 0));
        if (local >= 8 && local < 19 && local % 4 == 0) {
            // The theme three times, each a new variation, growing louder.
            const Variation v[3] = {Variation::plain, Variation::ornament, Variation::cadence};
            melody(s, row, theme_a, std::size(theme_a), v[(local - 8) / 4], 0, 40 + (local - 8));
        }
        if (local >= 16)  // the build into the tunnel: the hats swell
            drums(s, row, false, false, 2, 56 + (local - 16) * 3);
        if (local == 0)
            crash(s, row, false);
        if (local == 19) {  // the gallery fades out: a roll into the tunnel
            fill(s, row, true);
            s.release(row + 16, ch_lead);
        }
        break;
    }
    case Section::build_up: {
        // The tunnel's first phase builds into its drive: a long bass under
        // a soft arpeggio, then the kick, the snare and hats, the driving
        // bass and the choir enter bar by bar while the pads swell, and a
        // roll leads in.
        int pad = 12 + local * 6;
        pads(s, row, chord, pad);
        pad_swell(s, row, pad, pad + 6);
        bass_line(s, row, chord, local == 0 ? 0 : local < 3 ? 1 : 3, local == 0 ? 26 : 30 + local * 7);
        if (local >= 1)
            drums(s, row, true, local >= 2, local >= 2 ? 2 : 0, 38 + local * 7);
        if (local == 3)
            s.note(row, ch_choir, place(chord.root, 60), inst_choir, 36);
        arpeggio(s, row, chord, inst_pluck, local == 0 ? 4 : local == 1 ? 2 : 1, 60, 18 + local * 5);
        if (local == 3)
            fill(s, row, true);
        break;
    }
    case Section::drive: {
        // The tunnel: every phase a phrase that swells into the next flash;
        // the third phrase drops the plucks and lets the pads swell in their
        // place, the last one plays at full strength.
        bool open = local >= 8 && local < 12;
        bool last = local >= 16;
        int arc = phrase_arc(local);
        int pad = (open ? 26 : 18) + arc;
        pads(s, row, chord, pad);
        pad_swell(s, row, pad, pad + (open ? 10 : 4));
        bass_line(s, row, chord, 3, 46 + arc + (last ? 6 : 0));
        drums(s, row, true, true, 2, 54 + arc * 3 / 2 + (last ? 6 : 0));
        if (!open)
            arpeggio(s, row, chord, inst_pluck, 1, 64, 26 + arc + (last ? 6 : 0));
        if (local >= 4 && local % 4 == 0) {
            const Variation v[4] = {Variation::plain, Variation::ornament, Variation::leaps, Variation::cadence};
            melody(s, row, theme_b, std::size(theme_b), v[(local / 4 - 1) % 4], 0, 44 + local / 4 * 2);
        }
        if (local % 4 == 0)
            crash(s, row, local >= 4 && local <= 12);  // the tunnel's flashes land on impacts
        if (local % 4 == 3)
            fill(s, row, false);
        break;
    }
    case Section::breakdown: {
        // The rotating texture: no drums at first; the light drifts away
        // over the last three bars and the music thins out with it.
        int fade = local >= 9 ? (local - 8) * 8 : 0;
        pads(s, row, chord, 26 - fade / 2);
        s.note(row, ch_choir, place(chord.root, 60), inst_choir, 30 - fade);
        if (local < 9)
            arpeggio(s, row, chord, inst_bell, 2, 72, 30);
        if (local >= 4 && local < 9)
            bass_line(s, row, chord, 0, 46);
        if (local >= 4 && local < 9)
            drums(s, row, false, false, 1, 56);
        if (local == 4)
            crash(s, row, false);
        if (local == 11)
            fill(s, row, false);
        break;
    }
    case Section::rise: {
        // The glyph tunnel builds into the object's climax: pads, a soft
        // long bass and bells first; the kick, the moving bass, the hats,
        // the plucks, the snare and the driving bass join in turn as the
        // pads swell; two rolls and the choir lead in.
        int pad = 10 + local * 3;
        pads(s, row, chord, pad);
        pad_swell(s, row, pad, pad + 3);
        bass_line(s, row, chord, local < 2 ? 0 : local < 6 ? 1 : 3, local < 2 ? 28 : 32 + local * 3);
        if (local >= 1)
            drums(s, row, true, local >= 4, local < 2 ? 0 : local < 3 ? 1 : 2, 32 + local * 4);
        if (local < 3)
            arpeggio(s, row, chord, inst_bell, 4, 72, 20 + local * 4);
        if (local >= 2)
            arpeggio(s, row, chord, inst_pluck, local >= 4 ? 1 : 2, 64, 16 + local * 3);
        if (local >= 6)
            s.note(row, ch_choir, place(chord.root, 60), inst_choir, 24 + (local - 6) * 6);
        if (local == 6)
            fill(s, row, false);
        if (local == 7)
            fill(s, row, true);
        break;
    }
    case Section::climax: {
        // The object: the theme an octave up over a swell that grows bar by
        // bar: kick and bass alone at first, then the snare and the hats,
        // and the choir with the second statement.
        int grow = local * 2;
        pads(s, row, chord, 14 + grow * 2);
        pad_swell(s, row, 14 + grow * 2, 20 + grow * 2);
        if (local >= 4)
            s.note(row, ch_choir, place(chord.root, 60), inst_choir, 22 + grow);
        bass_line(s, row, chord, 2, 36 + grow * 2);
        drums(s, row, true, local >= 2, local >= 2 ? 2 : 0, 40 + grow * 3);
        arpeggio(s, row, chord, inst_pluck, 2, 64, 22 + grow * 2);
        if (local % 4 == 0 && local < 8)
            melody(s, row, theme_a, std::size(theme_a), local == 0 ? Variation::leaps : Variation::ornament, 12,
                   local == 0 ? 32 : 42);
        if (local % 4 == 0)
            crash(s, row, false);
        if (local == 8) {
            fill(s, row, true);
            s.release(row + 16, ch_lead);
        }
        break;
    }
    case Section::rain: {
        // Behind the window: soft pads that rise and fall like gusts of
        // rain, a slow bass and drops of plucks.
        int from = local % 2 ? 36 : 10, to = local % 2 ? 12 : 34;
        pads(s, row, chord, from);
        pad_swell(s, row, from, to);
        bass_line(s, row, chord, 0, local >= 4 ? 46 : 30);
        if (local >= 2)
            for (int k : {0, 10})
                s.note(row + k, ch_kick, 60, inst_kick, 40);
        drums(s, row, false, false, local >= 4 ? 1 : 0, 52);
        for (int k = 0; k < 16; ++k) {
            if (rng.below(3) == 0) {
                static const int scale[5] = {69, 72, 74, 76, 79};
                // One draw per statement: the order of draws inside one call's
                // arguments is the compiler's choice (GCC and Clang differ).
                int volume = 20 + rng.below(16);
                int octave = 12 * rng.below(2);
                int pitch = scale[rng.below(5)] + octave;
                s.note(row + k, ch_arp, pitch, inst_pluck, volume);
            }
        }
        if (local >= 8)  // the build into the finale: the beat comes back
            drums(s, row, true, local >= 9, 2, 48 + (local - 8) * 6);
        if (local == 10)
            fill(s, row, true);
        break;
    }
    case Section::finale: {
        // The end text: theme A, then an octave up with the choir, theme B
        // over the driving chords, a breakdown, and theme A once more at
        // full strength, falling home to A.
        bool breakdown = local >= 24 && local < 28;
        bool driving = local >= 16 && local < 24;
        // Outside the breakdown every phrase swells to its end; the first
        // statement starts on the hats alone, the kick, the snare and the
        // plucks joining, and the last one is the loudest.
        int arc = breakdown ? 0 : phrase_arc(local);
        int lift = local < 4 ? -10 : local < 8 ? -5 : local >= 28 ? 4 : 0;
        int pad = breakdown ? 20 : 22 + arc + lift;
        pads(s, row, chord, pad);
        if (!breakdown)
            pad_swell(s, row, pad, pad + 5);
        bass_line(s, row, chord, breakdown ? 0 : driving ? 3 : 2, breakdown ? 40 : 50 + arc + lift);
        if (breakdown)
            drums(s, row, false, false, local >= 26 ? 2 : 1, 46 + (local - 24) * 5);
        else
            drums(s, row, local >= 2, local >= 4, 2, 58 + arc + lift + (local % 4 == 0 ? 3 : 0));
        if (local >= 4)  // the plucks join with the theme's second phrase
            arpeggio(s, row, chord, breakdown ? inst_bell : inst_pluck, driving ? 1 : 2, breakdown ? 72 : 64,
                     breakdown ? 24 : 28 + arc + lift);
        if (local >= 8)
            s.note(row, ch_choir, place(chord.root, 60), inst_choir, breakdown ? 24 : 28);
        if (local % 4 == 0) {
            const Variation plan[9] = {Variation::plain,  Variation::ornament, Variation::leaps,
                                       Variation::cadence, Variation::plain,   Variation::ornament,
                                       Variation::sparse,  Variation::leaps,   Variation::cadence};
            const Note* theme = driving ? theme_b : theme_a;
            size_t count = driving ? std::size(theme_b) : std::size(theme_a);
            int transpose = local >= 8 && !driving ? 12 : 0;
            int volume = breakdown ? 32 : local >= 28 ? 50 : local < 4 ? 34 : 44;
            melody(s, row, theme, count, plan[local / 4], transpose, volume);
        }
        if (local % 8 == 0 || local == 28)
            crash(s, row, local == 28);
        if (local == 23 || local == 35) {
            fill(s, row, true);
            s.release(row + 16, ch_lead);
        }
        if (local == 27)
            fill(s, row, false);
        break;
    }
    case Section::outro: {
        // The end: the beat stops, pads and bells linger, a last chord fades.
        int last = local >= 8;
        Chord c = last ? Am : chord;
        if (!last || local == 8)
            pads(s, row, c, 26);
        if (local == 8)
            s.note(row, ch_choir, place(57, 60), inst_choir, 30);
        if (local < 8)
            arpeggio(s, row, chord, inst_bell, 4, 72, 28 - local * 2);
        if (local < 4)
            for (int k : {0, 8})
                s.note(row + k, ch_kick, 60, inst_kick, 44 - local * 4);
        if (local < 8)
            bass_line(s, row, chord, 0, 40);
        if (local == 0)
            crash(s, row, false);
        if (last) {
            // Fade the last chord to silence over three bars; the fourth is
            // silent, so the show ends on a chord that has died away.
            int v = 26 - (local - 8) * 9;
            for (int k = 0; k < 16; k += 4)
                for (int ch : {ch_pad1, ch_pad2, ch_pad3, ch_choir})
                    s.volume(row + k, ch, std::max(0, v - k / 2));
            if (local == 11)
                for (int ch : {ch_pad1, ch_pad2, ch_pad3, ch_choir})
                    s.effect(row, ch, 'S', 0xC0);
        }
        if (local == 8)
            s.release(row, ch_bass);
        break;
    }
    }
}

}  // namespace

bool compose_music(const std::vector<Cue>& cues, S3mSong* song, std::string* error)
{
    Score score;
    for (int bar = 0; bar < bar_count; ++bar)
        compose_bar(score, bar);
    for (const Cue& cue : cues) {
        int row = static_cast<int>(cue.milliseconds / row_milliseconds);
        if (row >= total_rows) {
            *error = "cue sheet line " + std::to_string(cue.line) + ": the time lies past the end of the music";
            return false;
        }
        score.effect(row, ch_cue, 'W', cue.value);
        // A bell marks each new photo of the gallery.
        if (cue.scene == "gallery" && cue.value == 5)
            score.note(row, ch_fx, 88, inst_bell, 30);
    }

    song->title = "Brovanel";
    song->initial_speed = music_speed;
    song->initial_tempo = music_tempo;
    song->global_volume = 64;
    song->master_volume = 0x80 | 0x3C;  // stereo; the level leaves about 2 dB of headroom
    song->channel_count = channel_count;
    song->pan = {7, 8, 10, 7, 3, 12, 7, 11, 5, 10, 8, 4, 7};
    song->samples = make_instruments();
    const auto& grid = score.grid();
    for (int p = 0; p < bar_count / 4; ++p) {
        S3mPattern pattern;
        for (int r = 0; r < s3m_rows; ++r)
            for (int ch = 0; ch < channel_count; ++ch)
                pattern.rows[r][ch] = grid[static_cast<size_t>(p * s3m_rows + r)][ch];
        song->patterns.push_back(pattern);
        song->orders.push_back(static_cast<uint8_t>(p));
    }
    return true;
}
