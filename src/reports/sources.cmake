# files of reports/
