#include "Startup.h"

int main(int Argc, char** Argv) {
    return brelvanto::RunApplication(Argc, Argv);
}
