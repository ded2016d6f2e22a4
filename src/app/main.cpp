// harrowfeld: service program for the sheet-fed production scanners.
#include "app/CHarrowfeldApp.h"

int main(int argc, char** argv) {
    CHarrowfeldApp app;
    return app.Run(argc, argv);
}
