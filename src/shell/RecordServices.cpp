#include "shell/RecordServices.h"

namespace {
RecordServices& defaults() {
    static RecordServices s;
    return s;
}
RecordServices*& installed() {
    static RecordServices* s = nullptr;
    return s;
}
}  // namespace

RecordServices& recordServices() { return installed() ? *installed() : defaults(); }
void setRecordServices(RecordServices* services) { installed() = services; }
