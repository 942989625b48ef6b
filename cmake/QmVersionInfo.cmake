# qm_add_version_info(<target> FILE_VERSION <a.b.c.d> [PRODUCT_VERSION <a.b.c.d>]
#     [FILE_DESCRIPTION <text>] [ORIGINAL_FILENAME <name>] [INTERNAL_NAME <name>]
#     [COMPANY_NAME <text>] [PRODUCT_NAME <text>] [LEGAL_COPYRIGHT <text>]
#     [LEGAL_TRADEMARKS <text>] [COMMENTS <text>]
#     [LANGUAGE <hex, default 041D>] [CODE_PAGE <decimal, default 1252>])
#
# Gives one of our executables a version-information block (the layout Windows programs
# carry as their version resource) in the ELF section ".qmversion", where TCEVersionInfo
# and `qmtool versioninfo` read it. The block is written at build time by
# qm_write_version_block and added to the linked program with objcopy, so the program's
# code and link are untouched. PRODUCT_VERSION defaults to FILE_VERSION.
function(qm_add_version_info target)
    set(strings FILE_VERSION PRODUCT_VERSION FILE_DESCRIPTION ORIGINAL_FILENAME INTERNAL_NAME
        COMPANY_NAME PRODUCT_NAME LEGAL_COPYRIGHT LEGAL_TRADEMARKS COMMENTS)
    cmake_parse_arguments(V "" "${strings};LANGUAGE;CODE_PAGE" "" ${ARGN})
    if(NOT V_FILE_VERSION)
        message(FATAL_ERROR "qm_add_version_info(${target}): FILE_VERSION is required")
    endif()
    if(NOT V_PRODUCT_VERSION)
        set(V_PRODUCT_VERSION "${V_FILE_VERSION}")
    endif()
    if(NOT CMAKE_OBJCOPY)
        message(FATAL_ERROR "qm_add_version_info(${target}): objcopy was not found")
    endif()

    # The block's string names, in the order a resource compiler writes them.
    set(names CompanyName FileDescription FileVersion InternalName LegalCopyright
        LegalTrademarks OriginalFilename ProductName ProductVersion Comments)
    set(keys COMPANY_NAME FILE_DESCRIPTION FILE_VERSION INTERNAL_NAME LEGAL_COPYRIGHT
        LEGAL_TRADEMARKS ORIGINAL_FILENAME PRODUCT_NAME PRODUCT_VERSION COMMENTS)
    set(arguments "")
    foreach(name key IN ZIP_LISTS names keys)
        if(DEFINED V_${key})
            list(APPEND arguments "${name}=${V_${key}}")
        endif()
    endforeach()
    # Swedish in the Western European ANSI code page, the language of the tool's texts.
    if(NOT V_LANGUAGE)
        set(V_LANGUAGE 041D)
    endif()
    if(NOT V_CODE_PAGE)
        set(V_CODE_PAGE 1252)
    endif()
    list(PREPEND arguments "--language=${V_LANGUAGE}" "--code-page=${V_CODE_PAGE}")

    set(block "${CMAKE_CURRENT_BINARY_DIR}/${target}.qmversion")
    add_custom_command(OUTPUT "${block}"
        COMMAND qm_write_version_block "${block}" ${arguments}
        DEPENDS qm_write_version_block
        COMMENT "Writing the version block of ${target}"
        VERBATIM)
    add_custom_target(${target}_version_block DEPENDS "${block}")
    add_dependencies(${target} ${target}_version_block)
    # A new block relinks the program, which gives objcopy a program without the section.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${block}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" --add-section ".qmversion=${block}"
                --set-section-flags .qmversion=noload,readonly "$<TARGET_FILE:${target}>"
        VERBATIM)
endfunction()
