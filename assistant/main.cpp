// The continuous-play assistant program: its one application object, run by the framework's
// start-up code.
#include "assistant/pavlen_app.h"

CPavlenApp theApp;

int main() { return AfxWinMain(); }
