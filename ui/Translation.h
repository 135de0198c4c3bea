#pragma once

// Loads Qt's own Russian texts (the context menu of the edit boxes among them), so that the
// toolkit speaks the window's language. Without the translation installed, Qt stays English.
void LoadToolkitTranslation();
