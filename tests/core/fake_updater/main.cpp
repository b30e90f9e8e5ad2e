// Stands in for the updater in the tests of the update start: it writes its arguments, one
// a line, then a line "stdin:" and its standard input, to "updater-run.txt" beside itself.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    const std::string self = argv[0];
    const std::string folder = self.substr(0, self.find_last_of('/') + 1);
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const std::string tmp = folder + "updater-run.tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
        out << "stdin:" << input;
    }
    // Renamed into place, so that the test never reads half a file.
    return std::rename(tmp.c_str(), (folder + "updater-run.txt").c_str()) == 0 ? 0 : 1;
}
