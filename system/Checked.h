#pragma once
// What a function that finds something returns: the value, and ERROR_SUCCESS
// or the system's error that kept it from being found (the value is then its
// empty default).
template <typename T>
struct Checked {
    T value{};
    unsigned long error = 0;

    bool Found() const { return error == 0; }
};
