// The textured 3D object dissolving into the frame.
#pragma once

bool run_object_scene(const char* background_name, const char* object_name, bool copy_whole);
