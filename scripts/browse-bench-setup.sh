# What the browse benchmark's scripts set up before a run (sourced by them):
# the packages its peer and its profile need, installed when missing
# (MariaDB's ODBC driver under unixODBC, valgrind), and a private server
# whose buffer pool holds the table of a 1,000,000-row browse
# (OV_BROWSE_ROWS=1000000, about 105 MB), so that the server reads no page
# from disk during a browse. OVTEST_MARIADB_SERVER_OPTIONS, when set, comes
# after and wins.
"$(dirname "${BASH_SOURCE[0]}")/install-deps.sh" odbc-mariadb unixodbc unixodbc-dev valgrind
export OVTEST_MARIADB_SERVER_OPTIONS="--innodb-buffer-pool-size=256M ${OVTEST_MARIADB_SERVER_OPTIONS:-}"
