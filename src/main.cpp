/*
 * Passes the process arguments on to varnoket::host::run and does nothing more.
 */
#include "host/run.hpp"

int main(int argc, char** argv) { varnoket::host::run(argc, argv); }
