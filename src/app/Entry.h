#pragma once
// Program entry: the single-instance decision, then the main window.
int BrellinMain(int argc, char **argv);
