/*
 * Fills the table of libzip functions through which the update installation calls the library,
 * binding each field to the exported function of its name.
 */
#include "ZipLibrary.h"

#include "OnDemandLibrary.h"

namespace zelvo {

const TZipLibrary& Zip()
{
    return OnDemandTable<TZipLibrary>(
        SystemLibrary("libzip.so.4", "libzip.dll"), [](const TOnDemandLibrary& zip, TZipLibrary& table) {
            // A field's type comes from zip.h, while its address is looked up by the text beside
            // it. Both must name the same function, or a call would go out with the wrong
            // signature. A field added to TZipLibrary needs its own Bind here.
            zip.Bind(table.source_buffer_create, "zip_source_buffer_create");
            zip.Bind(table.source_free, "zip_source_free");
            zip.Bind(table.open_from_source, "zip_open_from_source");
            zip.Bind(table.discard, "zip_discard");
            zip.Bind(table.strerror, "zip_strerror");
            zip.Bind(table.error_init, "zip_error_init");
            zip.Bind(table.error_strerror, "zip_error_strerror");
            zip.Bind(table.error_fini, "zip_error_fini");
            zip.Bind(table.get_num_entries, "zip_get_num_entries");
            zip.Bind(table.stat_init, "zip_stat_init");
            zip.Bind(table.stat_index, "zip_stat_index");
            zip.Bind(table.file_get_external_attributes, "zip_file_get_external_attributes");
            zip.Bind(table.fopen_index, "zip_fopen_index");
            zip.Bind(table.fread, "zip_fread");
            zip.Bind(table.file_strerror, "zip_file_strerror");
            zip.Bind(table.fclose, "zip_fclose");
        });
}

} // namespace zelvo
