#pragma once

class QObject;

// Deletes the object (typically the text field, or the dialog holding it, of
// a dialog that has just returned) one second from now, on the event loop, and
// returns at once. The object stays usable meanwhile, for instance while the
// dialog finishes closing. When the object is destroyed before then (by its
// parent), the pending deletion is dropped. A null pointer does nothing.
void disposeLater(QObject* controller);
