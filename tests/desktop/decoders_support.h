// The picture units for this test program (started once, as the program starts them), and whether our
// decoder for a picture extension (".BMP", ".JPG", ...) reads a known-good file of the conformance corpus
// yet: tests of pictures whose decoder is still being written skip until it lands.
#pragma once

#include <string>

bool DecoderReady(const std::string& upperCaseExtension);
