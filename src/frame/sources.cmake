# files of frame/
