/*
 * Program entry point: passes the arguments to BrellinMain and returns its exit code.
 */
#include "app/Entry.h"

int main(int argc, char **argv)
{
    return BrellinMain(argc, argv);
}
