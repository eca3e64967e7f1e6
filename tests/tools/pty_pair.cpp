// Holds pseudo-terminals open and links each given path to one of them,
// until killed: pty_pair LINK...
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    std::vector<int> masters;
    for (int i = 1; i < argc; ++i) {
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            std::perror("pty_pair: posix_openpt");
            return 1;
        }
        std::string slave = ptsname(master);
        unlink(argv[i]);
        if (symlink(slave.c_str(), argv[i]) != 0) {
            std::perror("pty_pair: symlink");
            return 1;
        }
        masters.push_back(master);
    }
    for (;;)
        pause();
}
