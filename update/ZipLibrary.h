#pragma once

#include <zip.h>

namespace zelvo {

// The libzip functions the update installation calls, from the library loaded at the first
// installation (TOnDemandLibrary), not at every program start.
struct TZipLibrary
{
    decltype(&zip_source_buffer_create) source_buffer_create;
    decltype(&zip_source_free) source_free;
    decltype(&zip_open_from_source) open_from_source;
    decltype(&zip_discard) discard;
    decltype(&zip_strerror) strerror;
    decltype(&zip_error_init) error_init;
    decltype(&zip_error_strerror) error_strerror;
    decltype(&zip_error_fini) error_fini;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_stat_init) stat_init;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_file_get_external_attributes) file_get_external_attributes;
    decltype(&zip_fopen_index) fopen_index;
    decltype(&zip_fread) fread;
    decltype(&zip_file_strerror) file_strerror;
    decltype(&zip_fclose) fclose;
};

// Loads libzip on the first call (from any thread); raises ELibraryMissing when it is not
// installed.
const TZipLibrary& Zip();

} // namespace zelvo
