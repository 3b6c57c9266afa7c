/*
 * Keeps one factory pointer; each NewSaveImage call runs it, or returns null when unbound.
 */
#include "iface/CMSaveImage.h"

namespace {
CMSaveImageFactory g_saveImageFactory = nullptr;
}  // namespace

void BindSaveImage(CMSaveImageFactory factory) { g_saveImageFactory = factory; }
CMSaveImage* NewSaveImage() { return g_saveImageFactory ? g_saveImageFactory() : nullptr; }
