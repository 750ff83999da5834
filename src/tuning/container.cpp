// SPDX-License-Identifier: Apache-2.0
#include "tuning/container.h"

#include <fstream>

// Loads a tuning file into memory and turns its CPF records into usable pointers. ReadFileBytes
// supplies the bytes; ReadCpffContainer validates them, then relocates each CPF record in place,
// so the same buffer must not be passed twice.
bool ReadCpffContainer(char* copy, size_t size, std::vector<CPFF*>& cpffs) {
    if (copy == nullptr || !velmozel::ValidateContainer(copy, size).ok) return false;
    std::vector<velmozel::RecordSpan> records;
    velmozel::ValidateRecordWalk(copy, size, &records);
    bool last_is_cpf = false;
    bool read_any = false;
    for (const velmozel::RecordSpan& r : records) {
        last_is_cpf = r.record_id == kCpfRecordId;
        if (!last_is_cpf) continue;
        cpffs.push_back(ReadCpff(copy + r.body_offset()));
        read_any = true;
    }
    // A CPF record followed by another kind returns false, although its pointer was already
    // appended.
    return last_is_cpf && read_any;
}

bool ReadFileBytes(const std::string& path, std::vector<char>& bytes) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamoff end = file.tellg();
    // Covers both an empty file and a failed tellg, which gives -1.
    if (end < 1) return false;
    std::vector<char> read(static_cast<size_t>(end));
    file.seekg(0);
    if (!file.read(read.data(), end)) return false;
    // Swapped in only after a complete read, so a failure leaves the caller's bytes as they were.
    bytes.swap(read);
    return true;
}
