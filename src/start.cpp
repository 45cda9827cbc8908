// The program: the viewer on the user's terminal.
#include "console.h"
#include "kyx-pakv.h"
#include "term.h"

int main() {
    static con::Console c = con::make_console();
    if (!term::start(c)) return 1;
    con::bind(c);
    kyx::main();
}
