// SPDX-License-Identifier: Apache-2.0
#pragma once

// Reading the CPF records of a tuning container.

#include <cstddef>
#include <string>
#include <vector>

#include "tuning/cpf.h"
#include "tuning/validator.h"

// Reads every CPF record of a container that is already the caller's private copy (`size` bytes at `copy`):
// validates the whole container first (velmozel::ValidateContainer) and, when it is sound, relocates each CPF
// record in place and appends it to `cpffs` in container order. Succeeds only when the last record is a CPF
// record and at least one was read. A container that fails validation is rejected whole: nothing is relocated
// and nothing is appended. The CPFF pointers live inside `copy`, which must outlive them; a copy is read
// once.
bool ReadCpffContainer(char* copy, size_t size, std::vector<CPFF*>& cpffs);

// Reads a whole file in binary mode into `bytes`. Fails, leaving `bytes` untouched, when the file cannot be
// opened or read or is empty.
bool ReadFileBytes(const std::string& path, std::vector<char>& bytes);
