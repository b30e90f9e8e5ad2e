// A program built only to carry a version block for the updater's tests.
int main() {
    return 0;
}
