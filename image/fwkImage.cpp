#include "image/fwkImage.h"

std::string imageClipboardFormat;

void StartImage() {}
void StopImage() {}
void LoadImage(const std::string&, imageData*&) {}
void DecodeByExtension(const std::string&, imageData*&, int32_t, int32_t) {}
imageData* NewImageFrame(imageData*& list)
{
    auto* record = new imageData;
    if (!list) {
        list = record;
        return record;
    }
    imageData* last = list;
    while (last->next)
        last = last->next;
    last->next = record;
    record->prev = last;
    return record;
}
void FreeImage(imageData*& list)
{
    while (list) {
        imageData* next = list->next;
        delete list;
        list = next;
    }
}
void SetErrorImage(imageData*) {}
int32_t IntLog(int32_t, int32_t) { return 0; }
int32_t IntPower(int32_t, int32_t) { return 1; }
