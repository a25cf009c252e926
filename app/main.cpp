// The program's executable: MAIN run by app::RunProgram, which wires the layers.
#include "app/program.h"

int main(int argc, char** argv) { return app::RunProgram(argc, argv); }
