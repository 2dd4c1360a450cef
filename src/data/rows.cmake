target_sources(zel_core PRIVATE data/Rows.h)
