#pragma once
// Irrlicht's MD2 loading behind a plain interface: its headers do not compile as C++20, so only
// peers_irrlicht.cpp includes them (built as C++17).

#include <cstddef>

class CIrrlichtMd2 {
public:
    // A device without a display.
    CIrrlichtMd2();
    ~CIrrlichtMd2();
    CIrrlichtMd2(const CIrrlichtMd2 &) = delete;
    CIrrlichtMd2 &operator=(const CIrrlichtMd2 &) = delete;

    // Loads the model anew (not from the mesh cache); its frame count, 0 when it failed.
    size_t Load(const char *path);

private:
    void *device_;
};
