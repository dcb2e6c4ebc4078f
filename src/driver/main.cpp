/*
 * Hands the arguments to run_verifier, whose result becomes the exit status.
 */
#include "driver/driver.hpp"

int main(int argc, char** argv) { return vestra::run_verifier(argc, argv); }
