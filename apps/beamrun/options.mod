SaveIES=Y;
