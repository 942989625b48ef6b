# qm_embed_stored_data(<target> RESOURCE <name> FILES <stored name>=<file>...
#     [DEPENDS <targets or files>...])
#
# Packs the files into the "StoredData" bytes of a file store at build time and embeds
# them into <target> as the Qt resource ":/storeddata/<name>", which a store loads with
# TFileStorage::LoadStoredDataResource(). Files may be generator expressions such as
# $<TARGET_FILE:program>; list such targets under DEPENDS.
function(qm_embed_stored_data target)
    cmake_parse_arguments(S "" "RESOURCE" "FILES;DEPENDS" ${ARGN})
    if(NOT S_RESOURCE OR NOT S_FILES)
        message(FATAL_ERROR "qm_embed_stored_data(${target}): RESOURCE and FILES are required")
    endif()
    set(blob "${CMAKE_CURRENT_BINARY_DIR}/storeddata/${S_RESOURCE}")
    set(sources "")
    foreach(file IN LISTS S_FILES)
        string(REGEX REPLACE "^[^=]*=" "" path "${file}")
        list(APPEND sources "${path}")
    endforeach()
    add_custom_command(OUTPUT "${blob}"
        COMMAND qm_pack_stored_data "${blob}" ${S_FILES}
        DEPENDS qm_pack_stored_data ${sources} ${S_DEPENDS}
        COMMENT "Packing the stored files of ${S_RESOURCE}"
        VERBATIM)
    # The packed bytes hardly shrink further; storing them as they are keeps loading a copy.
    set_source_files_properties("${blob}" PROPERTIES QT_RESOURCE_ALIAS "${S_RESOURCE}")
    qt_add_resources(${target} "${target}_${S_RESOURCE}_storeddata"
        PREFIX "/storeddata"
        BASE "${CMAKE_CURRENT_BINARY_DIR}/storeddata"
        BIG_RESOURCES
        OPTIONS --no-compress
        FILES "${blob}")
endfunction()
