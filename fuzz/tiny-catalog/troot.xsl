<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" omit-xml-declaration="yes"/>
<xsl:template match="*"><T><xsl:element name="{name()}"><xsl:copy-of select="@*"/><xsl:attribute name="LABEL"><xsl:value-of select="N"/></xsl:attribute><xsl:attribute name="CHILD">1</xsl:attribute></xsl:element></T></xsl:template>
</xsl:stylesheet>
