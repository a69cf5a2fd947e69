// zevrowin: the front end. Creates the application and runs it.
#include "frontend/dialogs/zevro_app.h"

int main(int argc, char** argv) { return zevro::RunZevro(argc, argv); }
