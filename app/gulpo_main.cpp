// gulpo: the game in its window. Reads its pictures and sounds from the
// folder its executable lives in (or the installed data folder).

#include "platform/sdl_app.h"

int main() { return gulpo::RunGame(); }
