// The geometry records of the object file and its renderer: points,
// matrices and projected vertices.
#pragma once

#include <cstdint>

struct Vector3 {
    float x, y, z;
};

// 16 floats row by row; element (row r, column c) is m[4r + c]. Matrices act
// on row vectors: p becomes p x M, row 3 holding the translation.
struct Matrix4 {
    float m[16];
};

// A projected vertex: screen column and row, and 16777215 / z rounded
// (larger is nearer).
struct ScreenVertex {
    int32_t x, y, depth;
};
