#pragma once
// Random bytes from the kernel's generator, for passwords, keys and salts. A plain system call: no
// library has to be loaded for them.

#include <cstddef>

namespace tavrin::text {

// Fills `buffer` with `size` bytes from getrandom(2); false when the kernel gives none (very old kernel,
// or a seccomp filter forbids the call).
bool systemRandom(unsigned char* buffer, std::size_t size);

}  // namespace tavrin::text
