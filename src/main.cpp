/*
 * Hands argc and argv to QuorvaneApp::main and returns its exit status.
 */
#include "Quorvane/shell/QuorvaneApp.h"

int main(int argc, char** argv)
{
    return Quorvane::QuorvaneApp::main(argc, argv);
}
