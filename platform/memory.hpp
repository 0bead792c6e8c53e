// The storage a run may take.
#pragma once

namespace platform {

// Limits the process's address space to the machine's memory (physical and
// swap). The arrays of the model are filled when they are created, so storage
// beyond the memory would otherwise be granted and then end the process
// unannounced when it is touched; within the limit the allocation fails and
// the run ends with the out-of-memory error. Under AddressSanitizer, which
// reserves far more address space than it uses, nothing is limited.
void limit_storage_to_memory();

// Bytes of the machine's memory, physical and swap (0 when unknown).
unsigned long long machine_memory();

}  // namespace platform
