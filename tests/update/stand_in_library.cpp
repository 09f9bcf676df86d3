// An empty library standing in for one the program opens on first use, to see it fail cleanly.
extern "C" int tavrin_stand_in_library() {
    return 0;
}
