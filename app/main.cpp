// The program: the kit's run time around MAIN (initial values, error handler, start
// and end routines, exit code).
#include "app/main_routine.h"
#include "kit/runtime.h"

int main(int argc, char** argv) {
    return kit::RunProgram(argc, argv, app::MAIN);
}
