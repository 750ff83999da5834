#pragma once

struct RunOptions {
    int frames = 3;
    int width = 1920;
    int height = 1080;
    int pipe_version = 0;
};

// Runs the default scene on the engine's built-in defaults and prints, per hand-over, every output slot.
int RunCommand(const RunOptions& options);
