// SPDX-License-Identifier: Apache-2.0
#include "tuning/cpf.h"

// Relocation of a CPF record body: every stored offset (from the start of the body, 0 = absent) becomes
// base + offset. The base is handed down from ReadCpff; nothing here is process-wide.

namespace {

// The table an unrelocated offset points at.
template <class T>
T* TableAt(char* base, RelocRef<const T> const& ref) {
    return reinterpret_cast<T*>(GET_PTR(base, static_cast<long long>(ref.value)));
}
template <class T>
T* TableAt(char* base, RelocRef<T> const& ref) {
    return reinterpret_cast<T*>(GET_PTR(base, static_cast<long long>(ref.value)));
}

}  // namespace

char* GET_PTR(char* base, long long offset) {
    return base + offset;
}

long long ShapeElementCount(int32_t shape_rank, const void* shape) {
    constexpr long long kCap = 1LL << 40;
    if (shape_rank < 1) return 1;
    if (shape == nullptr) return 0;
    long long e = 1;
    for (int32_t i = 0; i < shape_rank; ++i) {
        const long long d = LoadUnaligned<int32_t>(shape, i);
        if (d < 1) return 0;
        e = e > kCap / d ? kCap : e * d;
    }
    return e;
}

void ISPGage::Relocate(char* base) {
    ref_12.Relocate(base);
    ref_20.Relocate(base);
    nodes.Relocate(base);
}

void ISPDomain::Relocate(char* base) {
    gage_ids.Relocate(base);
}

void RecordParam::Relocate(char* base) {
    shape.Relocate(base);
    ref_16.Relocate(base);
    ref_24.Relocate(base);
    data.Relocate(base);
}

void ISPRecord::Relocate(char* base) {
    if (!params) return;
    RecordParam* table = TableAt(base, params);
    for (int32_t i = 0; i < param_count; ++i) table[i].Relocate(base);
    params.Relocate(base);
}

void DomainsTable::Relocate(char* base) {
    cleared = 0;
    ref.Relocate(base);
}

void ParamsInDomain::Relocate(char* base) {
    ref.Relocate(base);
}

void ISP::Relocate(char* base) {
    if (gages) {
        ISPGage* table = TableAt(base, gages);
        for (int32_t i = 0; i < gage_count; ++i) table[i].Relocate(base);
        gages.Relocate(base);
    }
    if (domains) {
        ISPDomain* table = TableAt(base, domains);
        for (int32_t i = 0; i < domain_count; ++i) table[i].Relocate(base);
        domains.Relocate(base);
    }
    if (records) {
        ISPRecord* table = TableAt(base, records);
        records.Relocate(base);
        for (int32_t i = 0; i < record_count; ++i) table[i].Relocate(base);
    }
    if (tables) {
        DomainsTable* table = TableAt(base, tables);
        tables.Relocate(base);
        for (int32_t i = 0; i < table_count; ++i) table[i].Relocate(base);
    }
}

void CPFF::Relocate(char* base) {
    const uint64_t first = isp[0].value;
    const uint64_t second = isp[1].value;
    if (first != 0) TableAt(base, isp[0])->Relocate(base);
    // One section used by both frame uses is relocated once; relocating it again would add the base twice.
    if (second != 0 && second != first) TableAt(base, isp[1])->Relocate(base);
    isp[0].Relocate(base);
    isp[1].Relocate(base);
}

CPFF* ReadCpff(char* body) {
    CPFF* cpff = reinterpret_cast<CPFF*>(body);
    cpff->Relocate(body);
    return cpff;
}
