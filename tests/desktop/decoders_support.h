// Whether our decoder for a picture extension (".BMP", ".JPG", ...) reads a known-good file of the
// conformance corpus yet. Tests of pictures that need a decoder still being written skip until it lands.
#pragma once

#include <string>

bool DecoderReady(const std::string& upperCaseExtension);
