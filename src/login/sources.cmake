# files of login/
