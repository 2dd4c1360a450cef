zel_test(test_po_upload DB SOURCES purchase_orders/test_po_upload.cpp purchase_orders/PoKit.h purchase_orders/PoKit.cpp)
zel_test(test_po_windows DB WIDGETS SOURCES purchase_orders/test_po_windows.cpp purchase_orders/PoKit.h purchase_orders/PoKit.cpp)
zel_test(test_po_list DB SOURCES purchase_orders/test_po_list.cpp purchase_orders/PoKit.h purchase_orders/PoKit.cpp)
zel_test(test_po_answer DB SOURCES purchase_orders/test_po_answer.cpp purchase_orders/PoKit.h purchase_orders/PoKit.cpp)
