# Writes the generated seed inputs of the fuzz targets from the sample catalog, its side data,
# its source folder and the small catalog packed for the fuzz targets.
# Called with OUT, SAMPLE_TBE, SAMPLE_TBR, SAMPLE_XML, SAMPLE_SOURCE and TINY_DIR (where
# tiny.tbe and tiny-plain.tbe are).
foreach(target catalog_load tbx_address group_file side_data user_data)
  file(REMOVE_RECURSE ${OUT}/${target})
  file(MAKE_DIRECTORY ${OUT}/${target})
endforeach()

file(COPY_FILE ${SAMPLE_TBE} ${OUT}/catalog_load/fasteners.tbe)
foreach(name tiny.tbe tiny-plain.tbe)
  file(COPY_FILE ${TINY_DIR}/${name} ${OUT}/catalog_load/${name})
endforeach()

# Every link address the sample's pages and stylesheets hold, one input each.
file(GLOB_RECURSE sources ${SAMPLE_SOURCE}/*.xsl ${SAMPLE_SOURCE}/*.htm ${SAMPLE_SOURCE}/*.js
     ${SAMPLE_SOURCE}/*.xml)
set(addresses "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "TBX://")
  foreach(line ${lines})
    string(REGEX MATCHALL "TBX://[^\"'<> ]*" found "${line}")
    list(APPEND addresses ${found})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES addresses)
get_filename_component(sample_dir ${SAMPLE_TBE} DIRECTORY)
set(number 0)
foreach(address ${addresses})
  string(REPLACE "&amp;" "&" address "${address}")
  # As the page substitution leaves it: the catalog's folder, here the sample's.
  string(REPLACE "DATAFILEDIR" "${sample_dir}/" address "${address}")
  math(EXPR number "${number} + 1")
  file(WRITE ${OUT}/tbx_address/sample-${number} "${address}")
endforeach()
# A lookup in the sample's side data that finds its record (the .tbr beside the sample).
file(WRITE ${OUT}/tbx_address/lookup "TBX://NAVIGATE=2190?SAXPATH=${sample_dir}/fasteners-stock.xml"
     "&SAXTAG=STOCK&SAXTEXT=7045Z-M3X8&g_lang=de")

set(marker "ORX Zavizedu Group File")
file(WRITE ${OUT}/group_file/sample.tbg "${marker}=1\r\n${SAMPLE_TBE}\r\n")
file(WRITE ${OUT}/group_file/sample-twice-and-missing.tbg
     "${marker}=3\n${SAMPLE_TBE}\n${SAMPLE_TBE}\n${OUT}/missing.tbe\n")

file(COPY_FILE ${SAMPLE_XML} ${OUT}/side_data/stock.xml)
file(COPY_FILE ${SAMPLE_TBR} ${OUT}/side_data/stock.tbr)

file(COPY_FILE ${SAMPLE_SOURCE}/data/root.xml ${OUT}/user_data/sample-root.xml)
