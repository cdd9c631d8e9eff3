// Deterministic procedural noise for the pictures: an integer generator
// with fixed seeds, and lattice noises that can tile (each lattice wraps
// at a given period, so a picture covering whole periods is seamless).
#pragma once

#include <cstdint>

// A small integer generator (xorshift32 scrambled by a multiply); every
// picture seeds its own, so the pictures do not depend on each other.
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    uint32_t next();
    float unit();                   // 0 <= v < 1
    float range(float lo, float hi);
    int below(int n);               // 0 <= v < n
};

// A hash of a lattice point to 0..2^32-1.
uint32_t hash2(int x, int y, uint32_t seed);

// Gradient noise about -1..1, lattice step 1, wrapping every period_x and
// period_y lattice cells (0 for no wrap).
float gradient_noise(float x, float y, int period_x, int period_y, uint32_t seed);

// Sum of octaves of gradient noise, each of twice the frequency and `gain`
// times the amplitude of the one before; periods double with the frequency
// so that the sum tiles like the first octave. Result about -1..1.
float fractal_noise(float x, float y, int octaves, int period_x, int period_y, uint32_t seed, float gain = 0.5f);

// Ridged variant (1 - |noise|, sharpened), 0..1: mountain crests.
float ridged_noise(float x, float y, int octaves, int period_x, int period_y, uint32_t seed);

// Distance to the nearest of one random feature point per lattice cell
// (cellular noise), in lattice units, wrapping every `period` cells.
float cell_noise(float x, float y, int period, uint32_t seed);
