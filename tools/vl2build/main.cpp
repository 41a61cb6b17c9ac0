/*
 * Passes every argument but the program name to buildMain, returning its status.
 */
#include "build_main.h"

int main(int argc, char** argv) { return vl2build::buildMain(std::vector<std::string>(argv + 1, argv + argc)); }
