// A stand-in for the programs the updater starts (the companion program, the commands of
// a command list): appends its arguments and its standard input to "<program>.rec"
// beside itself. "--no-stdin" leaves standard input unread; "--exit=N" ends with N.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 100;
    self[n] = '\0';
    int code = 0;
    bool readInput = true;
    std::string args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-stdin")
            readInput = false;
        else if (a.rfind("--exit=", 0) == 0)
            code = std::atoi(a.c_str() + 7);
        args += "arg:" + a + "\n";
    }
    std::string input;
    if (readInput)
        input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    std::ofstream out(std::string(self) + ".rec", std::ios::app);
    out << args << "stdin:" << input << "|end\n";
    return code;
}
