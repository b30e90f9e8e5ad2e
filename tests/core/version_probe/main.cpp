// A program built only to carry a version block that the core tests read back by path.
int main() {
    return 0;
}
