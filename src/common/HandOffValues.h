#pragma once
// The values one window hands to another of a higher folder that it cannot
// name: the opening window passes one of these to Dispatcher::OpenWithValue,
// the opened window's folder declares how its window takes it with
// Dispatcher::RegisterValueReceiver of the same type.
#include <QString>

// The read-only document view (key "VISDOC1"): the document of `xx` to show,
// by its eight-digit key.
struct DocumentViewRequest {
    QString documentKey;
};

// The image acquisition window: the register side of the document (1
// purchase, 2 sales) and its number.
struct DocumentImageRequest {
    int imageRegister = 0;
    double documentNumber = 0;
};
